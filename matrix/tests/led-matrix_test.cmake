# The station's panel settings (testing/station-panel.h).
target_link_libraries(led-matrix_test PRIVATE station)
