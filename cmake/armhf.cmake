# Cross build for the camera's 32-bit ARM (armhf); tests run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /usr/lib/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The multiarch loader under /lib matches the libc6:armhf that the system
# library cache points at; "-L /usr/arm-linux-gnueabihf" would pair the cross
# loader with that libc and break pthread_create.
# Debian's qemu-arm takes GLib's slice allocator lock while translating code
# on one thread and does not release it in a child forked meanwhile: a test
# that starts programs (posix_spawn is a fork under qemu) while its other
# threads run then now and again leaves a child hung before its exec. With
# the slice allocator on malloc, which fork leaves sound, such hangs become
# rare but do not end (one child in several thousand when a test process starts
# 50 programs at once while a thread reads each one's output): a test that
# starts many programs starts them from its one thread. The setting is
# qemu's own: the program under test does not see it (-U).
set(CMAKE_CROSSCOMPILING_EMULATOR env G_SLICE=always-malloc qemu-arm -U G_SLICE)
