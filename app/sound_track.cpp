// --sound-track: the sound of a run, rendered as the window paces it and written as a WAV
// file through libsndfile, into memory reserved before the run and then put in place.

#include <sndfile.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "app/describe.h"
#include "app/walk.h"
#include "describe/sound.h"
#include "pictures/output_file.h"

namespace threebody {

namespace {

// The file as libsndfile writes it, in memory: it seeks back to finish the header.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* data) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(data)->bytes.size());
}
sf_count_t memorySeek(sf_count_t offset, int whence, void* data) {
    auto* f = static_cast<MemoryFile*>(data);
    const sf_count_t base =
        whence == SEEK_SET
            ? 0
            : (whence == SEEK_CUR ? f->at : static_cast<sf_count_t>(f->bytes.size()));
    if (base + offset < 0)
        return -1;
    f->at = base + offset;
    return f->at;
}
sf_count_t memoryRead(void* out, sf_count_t count, void* data) {
    auto* f = static_cast<MemoryFile*>(data);
    const auto size = static_cast<sf_count_t>(f->bytes.size());
    const sf_count_t n = f->at >= size ? 0 : std::min(count, size - f->at);
    if (n > 0)
        std::memcpy(out, f->bytes.data() + f->at, static_cast<std::size_t>(n));
    f->at += n;
    return n;
}
sf_count_t memoryWrite(const void* in, sf_count_t count, void* data) {
    auto* f = static_cast<MemoryFile*>(data);
    const auto end = static_cast<std::size_t>(f->at + count);
    if (end > f->bytes.size())
        f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->at, in, static_cast<std::size_t>(count));
    f->at += count;
    return count;
}
sf_count_t memoryTell(void* data) {
    return static_cast<MemoryFile*>(data)->at;
}

// Six hours of stereo 16-bit samples: 3.8 GB, inside the 4 GiB a WAV file can hold.
constexpr long long maxSoundTrackFrames = 6LL * 3600 * soundTrackRate;

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

std::string writeSoundTrack(int run, const std::string& path, long long rate,
                            const DemonstrationOptions& options, Progress* progress) {
    DemonstrationWalk walk(options);
    if (run < walk.order().first || run > walk.order().count)
        return "there is no run " + std::to_string(run) + " to play";
    if (rate < 1)
        return "the pace must be at least a step a second";
    const long long steps = walk.stepsOf(run);
    // The sample at which step s ends: s steps at rate steps a second.
    const auto sampleAt = [&](long long s) { return s * soundTrackRate / rate; };
    // A WAV file counts its bytes in 32 bits; a sound track that long is a pace mistaken.
    if (steps > (std::numeric_limits<long long>::max() / soundTrackRate) ||
        sampleAt(steps) > maxSoundTrackFrames)
        return "run " + std::to_string(run) + " at " + std::to_string(rate) +
               " steps a second would be a sound track of more than " +
               std::to_string(maxSoundTrackFrames / soundTrackRate / 3600) +
               " hours; give a faster --rate";
    const long long frames = sampleAt(steps);

    MemoryFile file;
    // The header, and the samples at two bytes each on two channels; reserved now so that the
    // run allocates nothing.
    file.bytes.reserve(static_cast<std::size_t>(frames) * 4 + 4096);
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    info.samplerate = soundTrackRate;
    info.channels = SoundMixer::channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::unique_ptr<SNDFILE, SndfileCloser> sound(sf_open_virtual(&io, SFM_WRITE, &info, &file));
    if (!sound)
        return std::string("cannot make the sound track: ") + sf_strerror(nullptr);
    // Nothing that changes from one writing to the next: no peak chunk, the samples clipped
    // as they are.
    sf_command(sound.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(sound.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    auto detector = std::make_unique<EventDetector>();
    SoundMixer mixer(soundTrackRate);
    SoundScene scene;
    std::vector<float> block(static_cast<std::size_t>(2 * (soundTrackRate / rate + 2)));
    std::size_t eventsHeard = 0;
    std::string problem;

    walk.atRunStart = [&](int k, const Whereabouts& where, DisplayServices& ds) {
        if (k != run)
            return;
        const RunStart start = runStartOf(where, ds.worldWindow);
        detector->begin(start);
        scene = {start.masses, start.x1, start.x2};
        mixer.reset(voiceTargets(start.state, scene));
    };
    walk.atRunStep = [&](int k, long long step, DisplayServices& ds) {
        if (k != run)
            return;
        const Whereabouts& where = walk.where();
        const StateVector state = bodiesOf(where);
        detector->afterStep(*where.simTime, state);
        // A click for each event said since the last step's samples (the start's with the
        // first).
        if (detector->events().size() > eventsHeard) {
            eventsHeard = detector->events().size();
            mixer.click();
        }
        const auto n = static_cast<std::size_t>(sampleAt(step) - sampleAt(step - 1));
        if (n == 0)
            return;
        mixer.render(voiceTargets(state, scene), block.data(), n);
        if (sf_writef_float(sound.get(), block.data(), static_cast<sf_count_t>(n)) !=
            static_cast<sf_count_t>(n))
            walk.stop(ds, std::string("cannot make the sound track: ") + sf_strerror(sound.get()));
    };
    walk.afterRun = [&](int k, DisplayServices& ds) {
        if (k != run)
            return;
        sound.reset();  // finishes the header
        OutputFile out;
        if (std::string p = out.open(path); !p.empty())
            walk.stop(ds, p);
        out.write(file.bytes.data(), file.bytes.size());
        walk.stop(ds, out.commit());
    };
    walk.progress = progress;
    if (progress != nullptr)
        progress->begin("run" + std::to_string(run), walk.stepsUpTo(run));
    problem = walk.walk();
    if (progress != nullptr)
        progress->finish();
    return problem;
}

}  // namespace threebody
