#pragma once
// The post-processor definitions shipped in data/PostP, each with the units and the decimals it
// writes X to, read from the definition itself: a post added or changed is tested as it ships.
// Needs GRAVIX_SHIPPED_DATA_DIR (every test program has it).
#include "Rs274Runner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

struct ShippedPost {
    std::string file; // the definition's file name
    QString path;
    bool mm = true;
    int decimals = -1; // of its coordinates; -1 when the definition gives no units or no X format
};

// Every shipped definition in file name order; empty when the folder cannot be read.
inline std::vector<ShippedPost> ShippedPosts() {
    static const QRegularExpression units(QStringLiteral("^UNITS\\s*=\\s*(\\w+)"),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression xFormat(QStringLiteral("^VAR X_POSITION\\s*=\\s*\\[[^]]*\\.(\\d+)\\]"),
                                            QRegularExpression::MultilineOption);
    const QDir folder(QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP"));
    std::vector<ShippedPost> posts;
    for (const QString& name : folder.entryList({QStringLiteral("*.pp")}, QDir::Files, QDir::Name)) {
        ShippedPost post;
        post.file = name.toStdString();
        post.path = folder.filePath(name);
        QFile file(post.path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            const QRegularExpressionMatch unit = units.match(text);
            const QRegularExpressionMatch format = xFormat.match(text);
            if (unit.hasMatch() && format.hasMatch()) {
                post.mm = unit.captured(1).compare(QStringLiteral("INCHES"), Qt::CaseInsensitive) != 0;
                post.decimals = format.captured(1).toInt();
            }
        }
        posts.push_back(std::move(post));
    }
    return posts;
}

// How far a coordinate the post writes and the interpreter reads back may lie from the program's
// own, in the post's units: half of the post's last decimal, and where the interpreter prints
// fewer decimals, half of its last one as well.
inline double ReadBackRounding(const ShippedPost& post) {
    const double written = 0.5 * std::pow(10.0, -post.decimals);
    return post.decimals > Rs274Runner::kCanonicalDecimals
               ? written + 0.5 * std::pow(10.0, -Rs274Runner::kCanonicalDecimals)
               : written;
}
