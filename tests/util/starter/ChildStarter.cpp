// A program that starts a shell through utConsolePipe, says at once what the shell writes (the
// id of the program the shell started in turn), and then waits: a test kills it to see that
// nothing it started outlives it.
#include "util/utConsolePipe.h"

#include <cstdio>

namespace {
class ForwardingPipe : public utConsolePipe {
protected:
    void OnOutput(const QString* text) override {
        if (!text)
            return;
        std::fputs(text->toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
};
} // namespace

int main() {
    ForwardingPipe pipe;
    if (pipe.Start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $!; wait")}, {300000, 0}) != 0)
        return 1;
    pipe.Wait();
    return 0;
}
