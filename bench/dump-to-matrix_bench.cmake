# Loops aligned alike in the measured code and its baselines: a tight loop
# that happens to straddle a 32-byte boundary runs at half speed on some
# x86 cores, which would measure the linker's placement, not the code.
target_compile_options(dump-to-matrix_bench PRIVATE -falign-loops=32)
