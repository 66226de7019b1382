/*
 * Answers a resume with resumeLook alone, in place of the inherited onResume.
 */
#include "media/AudioMediaPlayPauseControlUtil.h"

AudioMediaPlayPauseControlUtil::AudioMediaPlayPauseControlUtil(QObject *parent)
    : MediaPlayPauseControlUtil(parent)
{ }

void AudioMediaPlayPauseControlUtil::onResume()
{
    resumeLook();
}
