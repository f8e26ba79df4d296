# The card maker's dataset and bezel files, decoded on their own, and its command line.
cw_add_test(cardmaker_update_files
  SOURCES cardmaker/update_file_test.cpp
  LIBS cardmaker_core)
add_dependencies(cardmaker_update_files cardmaker)
