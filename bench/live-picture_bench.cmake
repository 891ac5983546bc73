# The live picture's benchmark runs with the station's matrix settings.
target_link_libraries(live-picture_bench PRIVATE station)
