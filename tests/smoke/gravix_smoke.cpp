// Writes and reads back a small archive and prints what the core libraries report.
#include "platform/Archive.h"
#include "util/utAppServices.h"
#include "util/utNumberText.h"

#include <cstdio>

int main() {
    QByteArray bytes;
    {
        // The inner scope ends the writer before the same bytes are opened for reading.
        Archive out(bytes, Archive::Mode::Store);
        out << int32_t(1) << QStringLiteral("Gravix") << 25.4;
    }
    Archive in(bytes, Archive::Mode::Load);
    // The archive is read in the order and with the types it was written.
    const int32_t version = in.Read<int32_t>();
    const QString name = in.ReadString();
    const double inch = in.Read<double>();
    // BytesLeft() must be 0, which shows that the reads consumed all that was stored.
    const bool ok = version == 1 && name == QLatin1String("Gravix") && inch == 25.4 && in.BytesLeft() == 0;
    std::printf("%s %d.%d core libraries: %s (1 in = %s mm)\n", qPrintable(GetProductName()),
                GetMajorVersion(), GetMinorVersion(), ok ? "OK" : "FAILED",
                qPrintable(utDoubleToText(inch, 0, 3, 1)));
    // The exit code carries the result for whoever runs the program.
    return ok ? 0 : 1;
}
