#pragma once
// Root reads and enters every folder whatever its mode. A test of a folder
// that cannot be read runs the check in a child that first gives up the two
// capabilities that allow it (as any other user never had them).

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

inline bool GiveUpReadOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1U << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}
