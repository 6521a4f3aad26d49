# The clipboard history file's reader, plaintext and sealed.
verbatix_add_fuzzer(clipboard_history SOURCES ClipboardHistoryFuzzer.cpp LIBS verbatix_clipboard verbatix_platform_fake)
