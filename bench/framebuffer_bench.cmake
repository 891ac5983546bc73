# The SetPixel baseline updates pixel by pixel, as SetPixel does; without
# this the compiler batches neighbouring pixels into vector stores.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/framebuffer_bench.cc
  PROPERTIES COMPILE_OPTIONS "-fno-tree-vectorize")
