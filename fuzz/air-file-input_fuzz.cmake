# The air-file-display input reader is the program's own logic.
target_link_libraries(air-file-input_fuzz PRIVATE air-file-display-logic)
