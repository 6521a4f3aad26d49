# The sync's readers: the outbox journal, the change tags file and the
# records as the database back end stores them.
verbatix_add_fuzzer(outbox_journal SOURCES OutboxJournalFuzzer.cpp LIBS verbatix_sync)
verbatix_add_fuzzer(sync_record SOURCES SyncRecordFuzzer.cpp LIBS verbatix_sync)
verbatix_add_fuzzer(change_tags SOURCES ChangeTagsFuzzer.cpp LIBS verbatix_sync)
