# controls-demo: one window with one of each control, for screenshots and for trying the
# controls by hand. Built beside the player as build/controls-demo.
add_executable(controls-demo ${CMAKE_CURRENT_LIST_DIR}/demo/controls_demo.cpp)
target_link_libraries(controls-demo PRIVATE sonelle_ui)
set_target_properties(controls-demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SONELLE_OUTPUT_DIR})
