# The station's panel settings (testing/station-panel.h).
target_link_libraries(led-matrix-gpio_test PRIVATE station)
