#include "host/video/AudioCopier.h"

#include "host/video/VideoError.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

AudioCopier::AudioCopier(const std::filesystem::path& source) : input_(source) {
    const int index = input_.bestStream(AVMEDIA_TYPE_AUDIO);
    if (index < 0) input_.fail("has no audio stream to copy");
    source_ = input_.format()->streams[index];
    for (unsigned i = 0; i < input_.format()->nb_streams; ++i) {
        if (static_cast<int>(i) != index) input_.format()->streams[i]->discard = AVDISCARD_ALL;
    }
    start_ = input_.startOffset(source_->time_base);
    if (!packet_) input_.fail("out of memory");
}

void AudioCopier::addStream(AVFormatContext* output, const std::filesystem::path& target) {
    const AVCodecID codec = source_->codecpar->codec_id;
    if (avformat_query_codec(output->oformat, codec, FF_COMPLIANCE_NORMAL) != 1) {
        throw VideoError(target, std::string("its ") + output->oformat->name + " container cannot hold the input's " +
                                     avcodec_get_name(codec) + " audio; choose another file type (e.g. .mkv)");
    }
    target_ = avformat_new_stream(output, nullptr);
    if (!target_ || avcodec_parameters_copy(target_->codecpar, source_->codecpar) < 0) {
        throw VideoError(target, "out of memory");
    }
    target_->codecpar->codec_tag = 0;  // the output container picks its own tag
    target_->time_base = source_->time_base;
    target_->disposition = source_->disposition;
    av_dict_copy(&target_->metadata, source_->metadata, 0);
}

bool AudioCopier::fetch() {
    while (input_.readPacket(packet_.get())) {
        if (packet_->stream_index == source_->index) return true;
        av_packet_unref(packet_.get());
    }
    return false;
}

int AudioCopier::copyUntil(AVFormatContext* output, std::optional<std::int64_t> time, AVRational timeBase) {
    while (!finished_) {
        if (!holding_) {
            holding_ = fetch();
            if (!holding_) {
                finished_ = true;
                break;
            }
            if (packet_->pts != AV_NOPTS_VALUE) packet_->pts -= start_;
            if (packet_->dts != AV_NOPTS_VALUE) packet_->dts -= start_;
        }
        const std::int64_t when = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
        if (time && when != AV_NOPTS_VALUE && av_compare_ts(when, source_->time_base, *time, timeBase) > 0) break;
        av_packet_rescale_ts(packet_.get(), source_->time_base, target_->time_base);
        packet_->stream_index = target_->index;
        packet_->pos = -1;
        holding_ = false;
        const int written = av_interleaved_write_frame(output, packet_.get());  // takes the packet's data
        if (written < 0) return written;
    }
    return 0;
}
