# The plug-in's settings, history and dialog classes as a library of their
# own, so that tests drive and render the dialogs in the test process. The
# plug-in compiles the same files among its own sources.
set(uvdialogs_dir ${CMAKE_CURRENT_LIST_DIR})
yqd_library(yqd_uvdialogs STATIC SOURCES ${uvdialogs_dir}/options.cpp
            ${uvdialogs_dir}/history.cpp ${uvdialogs_dir}/dialogs.cpp LIBS yqd_ui)
set_target_properties(yqd_uvdialogs PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Settings, history and the dialogs headless; the dialogs rendered offscreen.
yqd_tests(uvdialogs_tests DIR ${uvdialogs_dir}/tests/settings LIBS yqd_uvdialogs)
yqd_tests(uvdialogs_qt_tests DIR ${uvdialogs_dir}/tests/qt LIBS yqd_uvdialogs yqd_ui_qt)
