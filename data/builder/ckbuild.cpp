// ckbuild --data <dir> --out <file> [--force]: builds the word database from its text sources.
#include "wordsource.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    return qv::data::runBuilder(args, out, err);
}
