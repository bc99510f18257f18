# Run by CTest after the tests (CTEST_CUSTOM_POST_TEST): prints what the journeys' last run said of itself, where its
# screenshots are among it, once. CTest shows no output of a test that passed.
#   cmake -DSUMMARY=FILE -P ShotsSummary.cmake
if(EXISTS "${SUMMARY}")
    file(READ "${SUMMARY}" text)
    message("${text}")
    file(REMOVE "${SUMMARY}")
endif()
