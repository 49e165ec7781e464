# cmake -DNPM=<npm> -DDIR=<folder with package.json and package-lock.json> -P npm-ci.cmake
# Installs the pinned packages. npm can stall on the network and never return, so each try has a time limit,
# and a stalled or failed try is made again, twice at most, before the build fails and says so.
foreach(attempt 1 2 3)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error
    WORKING_DIRECTORY ${DIR} RESULT_VARIABLE result TIMEOUT 240)
  if(result EQUAL 0)
    return()
  endif()
  message(WARNING "npm ci did not finish (try ${attempt} of 3): ${result}")
endforeach()
message(FATAL_ERROR "npm ci failed three times: the design assets could not be installed from the registry")
