// The statistics dump written after a statistics upload and by cardwright-cli stats-json.
#include "reports/stats_record.h"

#include "base/json_writer.h"

#include <cmath>
#include <cstdio>

namespace cw {

namespace {

void appendText(std::string& out, const std::string& text)
{
    out += jsonString(text);
}

// Gains are whole hundredths; written from the integer so the host's locale cannot turn the point into a
// comma (the window program runs with the user's locale).
void appendGain(std::string& out, double gain)
{
    // Rounding undoes the binary error of the double: 1.15 * 100.0 comes out just under 115, and
    // cutting it off would write 1.14. For 1.05 the remainder is 5, which needs the extra zero to
    // become ".05". A negative gain would put a sign in the fraction, but sensorGain gives none
    // below 1.
    const long long hundredths = std::llround(gain * 100.0);
    const long long fraction = hundredths % 100;
    out += std::to_string(hundredths / 100);
    out += fraction < 10 ? ".0" : ".";
    out += std::to_string(fraction);
}

// Works for the 32-bit counters and for the bytes of the status block alike, since std::to_string
// writes a byte as a number and not as a character.
template <typename Numbers>
void appendArray(std::string& out, const Numbers& values)
{
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            out += ',';
        out += std::to_string(values[i]);
    }
    out += ']';
}

// Writes the opening brace when made and the closing one when destroyed, so the object is complete
// once the writer goes out of scope. Whatever is appended to the same string in between lands
// inside it. A copy would add a second closing brace, hence the deleted copying.
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
    ~ObjectWriter() { out_ += '}'; }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // Writes the comma, if one is due, and the name, then returns the string; the caller must
    // append exactly one value before the next key. The name is not escaped, so it must hold no
    // quotes or backslashes.
    std::string& key(const char* name)
    {
        if (!first_)
            out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
        return out_;
    }
    void number(const char* name, std::uint64_t value) { key(name) += std::to_string(value); }

private:
    std::string& out_;
    bool first_ = true;
};

void appendSensor(std::string& out, const StatsSensorCalibration& c)
{
    ObjectWriter o(out);
    o.number("gainSetting1", c.gainSetting1);
    o.number("gainSetting2", c.gainSetting2);
    // The key is written while the argument is evaluated, so it stands in the string before
    // appendGain adds the value.
    appendGain(o.key("gain"), c.gain);
    o.number("pathReading", c.pathReading);
    o.number("pathTarget", c.pathTarget);
    o.number("altGainSetting1", c.altGainSetting1);
    o.number("altGainSetting2", c.altGainSetting2);
    appendGain(o.key("altGain"), c.altGain);
}

void appendSensors(std::string& out, const std::vector<StatsSensorCalibration>& sensors)
{
    out += '[';
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (i != 0)
            out += ',';
        appendSensor(out, sensors[i]);
    }
    out += ']';
}

// Sensor objects are opened and closed inside their arrays before the next key of the record is
// written, so the nested writers never interleave.
void appendRecord(std::string& out, const StatsRecord& r)
{
    ObjectWriter o(out);
    o.number("serialNumber", r.serialNumber);
    appendText(o.key("firmware"), r.firmware);
    appendText(o.key("dataset"), r.dataset);
    appendText(o.key("interfaceName"), r.interfaceName);
    o.number("notesIn", r.notesIn);
    appendArray(o.key("channelNotes"), r.channelNotes);
    o.number("fraudCount", r.fraudCount);
    o.number("rejectCount", r.rejectCount);
    o.number("extraWord1", r.extraWord1);
    o.number("jamCount", r.jamCount);
    o.number("extraWord2", r.extraWord2);
    o.number("extraByte", r.extraByte);
    o.number("dipSwitch", r.dipSwitch);
    appendArray(o.key("statusBlock"), r.statusBlock);
    o.number("primarySensorCount", r.primarySensorCount);
    o.number("secondarySensorCount", r.secondarySensorCount);
    appendSensors(o.key("primarySensors"), r.primarySensors);
    appendSensors(o.key("secondarySensors"), r.secondarySensors);
}

} // namespace

// Puts each record on its own line, with the comma at the end of the line before. An empty set
// still gives valid JSON with an empty array. The selected record's index is not written.
std::string statsRecordSetToJson(const StatsRecordSet& set)
{
    std::string out = "{\"statsRecords\":[";
    for (std::size_t i = 0; i < set.statsRecords.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        appendRecord(out, set.statsRecords[i]);
    }
    out += "\n]}\n";
    return out;
}

} // namespace cw
