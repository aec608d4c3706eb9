#include "error_box.h"

#include <SDL_messagebox.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace threebody {

bool ErrorBox::open(const std::string& text) {
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The child: the box alone, then gone without running the parent's exit handlers. A
        // group of its own, as SDL may show the box from a process of its own in turn.
        setpgid(0, 0);
        const int shown =
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, errorBoxTitle, text.c_str(), nullptr);
        _exit(shown == 0 ? 0 : 1);
    }
    setpgid(pid, pid);
    pid_ = pid;
    return true;
}

bool ErrorBox::closed() {
    if (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A box that could not be shown (no fonts on the X server, say) closes nothing.
            closed_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            pid_ = 0;
        }
    }
    return closed_;
}

ErrorBox::~ErrorBox() {
    if (pid_ <= 0)
        return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
}

}  // namespace threebody
