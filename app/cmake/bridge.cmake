# The editor bridge: Boost.Beast over Boost.Asio, used from their headers only
# (Debian's libboost-dev). The core library carries the server, so the unit
# tests reach it through the same target.
find_package(Boost 1.74 REQUIRED)
target_link_libraries(tavelbrook_core PUBLIC Boost::headers)
