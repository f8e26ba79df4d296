# The note dataset of a dataset file: parsing, drawing and writing back any bytes.
cw_add_fuzzer(compose_dataset SOURCES compose/dataset_fuzz.cpp LIBS cwcore)
# Dataset and bezel files read whole: header, image, dataset offset and interface directory.
cw_add_fuzzer(compose_update_file SOURCES compose/update_file_fuzz.cpp LIBS cwcore)
