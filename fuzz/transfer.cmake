# The import readers' fuzz targets; included by fuzz/CMakeLists.txt.
verbatix_add_fuzzer(espanso_yaml SOURCES EspansoYamlFuzzer.cpp LIBS verbatix_transfer)
verbatix_add_fuzzer(property_list SOURCES PropertyListFuzzer.cpp LIBS verbatix_transfer)
verbatix_add_fuzzer(zip_archive SOURCES ZipArchiveFuzzer.cpp LIBS verbatix_transfer)
verbatix_add_fuzzer(import_files SOURCES ImportFilesFuzzer.cpp LIBS verbatix_transfer)
