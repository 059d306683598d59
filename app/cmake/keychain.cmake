# The keychain commands reach the Secret Service through libsecret.
pkg_check_modules(TB_KEYCHAIN REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(tavelbrook_core PRIVATE PkgConfig::TB_KEYCHAIN)
