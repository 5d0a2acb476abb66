# The program reaches its first window without loading what only later work needs: it runs in a
# home of its own (offscreen, the splash off) until the start-up probe reports the shared objects
# mapped at that moment, and none of them may match FORBIDDEN (a regular expression).
# Run as: cmake -DPROGRAM=<gravix> -DHOME_DIR=<scratch folder> -DFORBIDDEN=<regex>
#               -P FirstWindowLibrariesCheck.cmake
file(REMOVE_RECURSE ${HOME_DIR})
set(config ${HOME_DIR}/config)
file(WRITE "${config}/Tolvane/Gravix ProV6.ini" "[settings]\nshowsplashscreen=0\n")
set(probe ${HOME_DIR}/probe.txt)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOME=${HOME_DIR} XDG_CONFIG_HOME=${config}
        XDG_DATA_HOME=${HOME_DIR}/data XDG_CACHE_HOME=${HOME_DIR}/cache QT_QPA_PLATFORM=offscreen
        GRAVIX_FIRST_WINDOW_PROBE=${probe} ${PROGRAM}
    RESULT_VARIABLE result TIMEOUT 120)
if(NOT EXISTS ${probe})
  message(FATAL_ERROR "${PROGRAM} ended (${result}) without reaching its first window")
endif()
file(STRINGS ${probe} lines)
list(POP_FRONT lines figures)
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "the probe named no shared objects: the check has lost its subject")
endif()
set(loaded "")
foreach(object IN LISTS lines)
  if(object MATCHES "${FORBIDDEN}")
    list(APPEND loaded ${object})
  endif()
endforeach()
if(loaded)
  list(JOIN loaded "\n  " named)
  message(FATAL_ERROR "${PROGRAM} loaded before its first window:\n  ${named}")
endif()
message(STATUS "${PROGRAM}: ${count} shared objects at the first window (${figures})")
