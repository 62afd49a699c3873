#pragma once
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zv::test {

// The ordinary user the program runs as in these tests: "nobody".
struct OtherUser {
    uid_t uid = 65534;
    gid_t gid = 65534;

    static OtherUser Nobody() {
        OtherUser user;
        if (const passwd* pw = ::getpwnam("nobody")) {
            user.uid = pw->pw_uid;
            user.gid = pw->pw_gid;
        }
        return user;
    }
};

// True when this process may act as another user (it runs as root, as CI does).
inline bool CanActAsOtherUser() { return ::geteuid() == 0; }

// Runs `work` in a child process as `user`, with no supplementary groups,
// and returns what it returns (0..255), or -1 when the child could not
// become that user or did not end normally.
inline int RunAs(const OtherUser& user, const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(255);
        ::_exit(work() & 0xFF);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace zv::test
