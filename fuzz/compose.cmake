# The note dataset of a dataset file: parsing, drawing and writing back any bytes.
cw_add_fuzzer(compose_dataset SOURCES compose/dataset_fuzz.cpp LIBS cwcore)
