# The include arrows: which folders the code of a folder may include.
#
# Read by the build (cmake/yqd.cmake gives every source file an include root
# that holds only the folders its arrows allow, so the compiler itself
# refuses a wrong include) and by the checker (cmake/check_includes.cmake,
# run in every build and by scripts/check-includes), which applies the
# arrows exactly, file by file.
#
# yqd_arrows(<unit> <folder>...): code in <unit> may include its own files
# and those of the folders named. A unit is a folder ("engine/link"), or the
# files of a folder whose names begin with a stem ("platform/usb/bench" is
# bench.h and bench.cpp); a file belongs to the longest unit that holds it,
# so a unit inside another is a layer of its own. An arrow to a folder
# reaches the units inside it. Tests (<folder>/tests/) and fuzz targets
# (<folder>/fuzz/) may include anything; nothing else includes them.
# Includes are root-relative ("engine/link/link.h"); toolkit (Qt) headers
# appear only in platform/ui/qt.

set(YQD_LAYER_UNITS "")
macro(yqd_arrows unit)
  list(APPEND YQD_LAYER_UNITS ${unit})
  set(YQD_ARROWS_${unit} ${ARGN})
endmacro()

# ---- below the engine -------------------------------------------------
yqd_arrows(protocol)
yqd_arrows(sim                 protocol)
yqd_arrows(platform)
yqd_arrows(platform/os)
yqd_arrows(platform/usb        platform/os protocol)
# Only the bench backend of the USB layer reaches the simulated bench.
yqd_arrows(platform/usb/bench  platform/usb platform/os protocol sim)
# The choice of the backend: the installed one, the bench, libusb.
yqd_arrows(platform/usb/backend platform/usb platform/usb/bench platform/os protocol)
yqd_arrows(platform/ui         platform/os)
yqd_arrows(platform/ui/qt      platform/ui platform/os)
yqd_arrows(platform/hosts)     # declared host interfaces: headers only

# ---- the engine ---------------------------------------------------------
# Outside it, an arrow to "engine" reaches all of it. Inside, the folders
# stack: util and setup; device and checksum; code; usb (the device
# facades and the link's transports, handed their figures by the link);
# link; adapter; target (the dispatcher and the loops over
# TargetFamilyOps); the families (ccdebug, spi, boot), which never include
# one another. The dispatcher meets the families only in its registration
# table.
set(engine_below protocol platform/usb platform/os)
yqd_arrows(engine              ${engine_below})
yqd_arrows(engine/util         platform/os)
yqd_arrows(engine/setup        engine/util)
yqd_arrows(engine/device       engine/setup engine/util)
yqd_arrows(engine/checksum     engine/setup engine/util)
yqd_arrows(engine/code         engine/checksum engine/device engine/setup engine/util platform/os)
yqd_arrows(engine/usb          engine/util ${engine_below})
yqd_arrows(engine/link         engine/usb engine/util ${engine_below})
set(engine_core engine/adapter engine/link engine/usb engine/code engine/device engine/checksum
    engine/setup engine/util ${engine_below})
yqd_arrows(engine/adapter      engine/link engine/usb engine/code engine/device engine/setup
                               engine/util ${engine_below})
yqd_arrows(engine/target       ${engine_core})
yqd_arrows(engine/target/family_table engine/target engine/ccdebug engine/spi engine/boot
                               ${engine_core})
yqd_arrows(engine/ccdebug      engine/target ${engine_core})
yqd_arrows(engine/spi          engine/target ${engine_core})
yqd_arrows(engine/boot         engine/target ${engine_core})

# ---- above the engine ---------------------------------------------------
set(above_engine engine protocol platform/os)
yqd_arrows(gang/engine         ${above_engine})
# The programming job: the run's steps for one target or six, above the
# engine and the gang's transfer, below the programmers and the libraries.
yqd_arrows(job                 ${above_engine} gang/engine)
# ---- the programmers' rooms (written by rooms.sh) ----------------------------
# programmer/ holds the two programmers' shared core and the single edition in
# rooms, stacked from the bottom; a room includes the rooms below it that its
# arrows name, never one above it.
set(programmer_below ${above_engine} job platform/ui)
# edition: the edition interface (the edition record, the procedure rows, the
# application's state, exit status, report text, message boxes, command line)
set(programmer_edition_arrows ${programmer_below})
yqd_arrows(programmer/edition ${programmer_edition_arrows})
# show: what a run shows and says, for every room that speaks during one: the
# main window by role (lamps, banner, fields, boxes), the report lines and
# questions that fall silent once a run is stopped, the result sound, the
# worker's stop and busy flags
set(programmer_show_arrows programmer/edition ${programmer_below})
yqd_arrows(programmer/show ${programmer_show_arrows})
# serial: serial numbers, model text, IEEE addresses, the used list, the
# IEEE/SN lists and their text forms (lists/, a library of its own for the fuzz
# targets)
set(programmer_serial_arrows programmer/show programmer/edition ${programmer_below})
yqd_arrows(programmer/serial ${programmer_serial_arrows})
# files: setup files and config.ini, prefer.ini, project files, code-file
# reading, the production log, documents
set(programmer_files_arrows programmer/serial programmer/show programmer/edition ${programmer_below})
yqd_arrows(programmer/files ${programmer_files_arrows})
# startup: the application object and what the window does at start and at the
# end
set(programmer_startup_arrows programmer/files programmer/show programmer/edition ${programmer_below})
yqd_arrows(programmer/startup ${programmer_startup_arrows})
# dialogs: the menu's dialogs, one *_dialog(s) file each, and the adapter
# selector
set(programmer_dialogs_arrows programmer/files programmer/serial programmer/show programmer/edition
    ${programmer_below})
yqd_arrows(programmer/dialogs ${programmer_dialogs_arrows})
# run: a procedure's run: the frame, the steps, the worker, what a run says
set(programmer_run_arrows programmer/dialogs programmer/files programmer/serial programmer/show
    programmer/edition ${programmer_below})
yqd_arrows(programmer/run ${programmer_run_arrows})
# script: the script language: its file reader, the interpreter, the control
# library
set(programmer_script_arrows programmer/run programmer/startup programmer/files programmer/serial
    programmer/show programmer/edition ${programmer_below})
yqd_arrows(programmer/script ${programmer_script_arrows})
# window: what both programmers' main windows share: the base, the views, the
# file view by role, the lamp pictures
set(programmer_window_arrows programmer/script programmer/run programmer/dialogs programmer/startup
    programmer/files programmer/serial programmer/show programmer/edition ${programmer_below})
yqd_arrows(programmer/window ${programmer_window_arrows})
# single: the single-target edition: its record, its window (dialog 23) and its
# procedures, its main
set(programmer_single_arrows programmer/window programmer/script programmer/run programmer/dialogs
    programmer/startup programmer/files programmer/serial programmer/show programmer/edition
    ${programmer_below})
yqd_arrows(programmer/single ${programmer_single_arrows})
# The rooms the gang programmer includes: every room but the single edition.
set(programmer_for_gang programmer/edition programmer/show programmer/serial programmer/files programmer/startup
    programmer/dialogs programmer/run programmer/script programmer/window)
# ---- end of the programmers' rooms ---------------------------------------------
yqd_arrows(gang                ${above_engine} gang/engine job ${programmer_for_gang} platform/ui)
yqd_arrows(apilib              ${above_engine} gang/engine job apilib/include)
yqd_arrows(apilib/include)     # the public C headers
yqd_arrows(selector            ${above_engine} selector/include apilib/include)
yqd_arrows(selector/include    apilib/include)  # apilib/include/yqd_string.h is shared
yqd_arrows(calldemo            ${above_engine} selector/include apilib/include)
yqd_arrows(selftest            ${above_engine} selector/include apilib/include platform/ui)
yqd_arrows(debuglib            ${above_engine} debuglib/include)
yqd_arrows(debuglib/include)
# The library's benchmark drives it on the simulated bench.
yqd_arrows(debuglib/bench      debuglib/include platform sim protocol)
# The drivers' binding to the debug library and their breakpoint table.
yqd_arrows(debuglib/client     debuglib/include platform/os)
set(debug_driver ${above_engine} debuglib/include debuglib/client platform/hosts platform/ui)
yqd_arrows(idedriver           ${debug_driver} idedriver/kit)
yqd_arrows(idedriver/kit       platform/hosts platform/os platform/ui)
yqd_arrows(idedriver/harness   platform/hosts engine/code platform/os platform/ui)
yqd_arrows(uvdriver            ${debug_driver})
yqd_arrows(uvdriver/harness    platform/hosts engine/code platform/os platform/ui)
# The sample control library stands alone: it includes nothing of ours.
yqd_arrows(controlsample)

# ---- around the suite -----------------------------------------------------
yqd_arrows(bench               engine gang/engine protocol platform sim job programmer apilib)   # benchmarks
yqd_arrows(examples            ${above_engine} job programmer platform/ui platform/ui/qt)
# What tests share: it includes what tests include; no arrow leads to it, so
# only tests include it.
yqd_arrows(testsupport         engine gang/engine sim platform protocol)

# ---- look-ups -------------------------------------------------------------

# The unit that holds the root-relative `path`, or "" when none does.
function(yqd_layer_unit_of out path)
  set(best "")
  set(bestLength 0)
  foreach(unit IN LISTS YQD_LAYER_UNITS)
    string(LENGTH "${unit}" length)
    if(length GREATER bestLength)
      yqd_layer_within(inside "${path}" "${unit}")
      if(inside)
        set(best "${unit}")
        set(bestLength ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# TRUE when the unit `owner` lies in `folder` (is it or is inside it).
function(yqd_layer_within out owner folder)
  string(LENGTH "${folder}" length)
  string(LENGTH "${owner}" have)
  if(have LESS length)
    set(${out} FALSE PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${owner}/" 0 ${length} head)
  string(SUBSTRING "${owner}/" ${length} 1 sep)
  if(head STREQUAL folder AND (sep STREQUAL "/" OR sep STREQUAL "."))
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# TRUE when `path` lies inside one of `folders`.
function(yqd_layer_inside_any out path folders)
  foreach(folder IN LISTS folders)
    yqd_layer_within(inside "${path}" "${folder}")
    if(inside)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# TRUE when code of `unit` may include a file of `owner`.
function(yqd_layer_verdict out unit owner)
  if(owner STREQUAL unit)
    set(${out} TRUE PARENT_SCOPE)
  else()
    yqd_layer_inside_any(inside "${owner}" "${YQD_ARROWS_${unit}}")
    set(${out} ${inside} PARENT_SCOPE)
  endif()
endfunction()

# The folder name of a unit's include root under the build tree.
function(yqd_layer_root_name out unit)
  string(REPLACE "/" "+" name "${unit}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
