# The RTF reader of rich-text snippets and pastes.
verbatix_add_fuzzer(rtf_reader SOURCES RtfReaderFuzz.cpp LIBS verbatix_rendering)
