// Play / pause state of an audio row and the look of its play button: the video player's state
// machine, whose resume logs no class name here.
#pragma once

#include "media/MediaPlayPauseControlUtil.h"

class AudioMediaPlayPauseControlUtil : public MediaPlayPauseControlUtil
{
    Q_OBJECT
public:
    explicit AudioMediaPlayPauseControlUtil(QObject *parent = nullptr);

public slots:
    void onResume() override;
};
