# The idle dashboard runs with the station's matrix settings.
target_link_libraries(emulated-idle_bench PRIVATE station)
