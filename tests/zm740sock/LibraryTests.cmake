# The socket library's tests that need no traffic: they run on the host and as target code.
set(ZM740SOCK_LIBRARY_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/support/LibraryBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalBitsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiTest.cpp)
