# The sample breakpoint categories (probe and range) with their property
# pages, linked into every build of the plug-in.
yqd_library(yqd_ide_categories STATIC
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/categories.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/categories_pages.cpp
            LIBS yqd_ui)
# Linked into the plug-ins: nothing of it is seen outside them.
target_compile_options(yqd_ide_categories PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden
                       -fno-gnu-unique)
yqd_tests(idedriver_categories_tests DIR ${CMAKE_CURRENT_LIST_DIR}/tests/categories
          LIBS yqd_ide_categories)
# The pages rendered by the Qt backend (offscreen).
yqd_tests(idedriver_categories_qt_tests DIR ${CMAKE_CURRENT_LIST_DIR}/tests/categories_qt
          LIBS yqd_ide_categories yqd_ui_qt)
