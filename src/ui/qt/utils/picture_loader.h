#pragma once

#include <QImage>
#include <QString>

#include <memory>

class QThread;

// A picture read and decoded on a thread of its own, started at once, so that
// a large one (the branded look's background) is ready by the time the rest
// of the window has been set up, at no cost to the window's start.
class PictureLoader {
public:
    explicit PictureLoader(const QString& path);
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;
    PictureLoader(PictureLoader&&) = delete;
    PictureLoader& operator=(PictureLoader&&) = delete;

    // Waits for the decoding and hands over its picture (null when the file
    // is missing or unreadable). Later calls return a null picture.
    QImage take();

private:
    QImage picture;
    std::unique_ptr<QThread> worker;
};
