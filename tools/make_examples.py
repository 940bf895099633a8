#!/usr/bin/env python3
"""Writes the sample data files of examples/: synthetic temperature runs with a
smooth drift of every channel over 10..80 degrees plus measurement noise.

Deterministic: the same files come out on every run. Usage:
    python3 tools/make_examples.py [output folder, default examples/]
"""

import datetime
import os
import random
import sys

SEED = 20260314
START = datetime.datetime(2026, 3, 14, 9, 31, 7)
STEP_SECONDS = 5
LINE_END = "\r\n"  # the bench PCs write Windows line ends


class Channel:
    """Signal around `level` counts at 25 degrees, drifting as a quartic in (T - 25)."""

    def __init__(self, level, slope, curve, cubic, quartic, noise):
        self.coeffs = (level, slope, curve, cubic, quartic)
        self.noise = noise

    def value(self, rng, temperature):
        d = temperature - 25.0
        level, slope, curve, cubic, quartic = self.coeffs
        signal = level + d * (slope + d * (curve + d * (cubic + d * quartic)))
        return int(round(signal + rng.gauss(0.0, self.noise)))


def temperatures(rng, rows, low=10.0, high=80.0):
    """Whole degrees of a heating run that slows as it nears the top, as a climate chamber does."""
    out = []
    for i in range(rows):
        progress = i / (rows - 1)
        eased = 1.0 - (1.0 - progress) ** 1.6
        out.append(int(round(low + (high - low) * eased + rng.uniform(-0.4, 0.4))))
    return out


def stamps(rows):
    for i in range(rows):
        moment = START + datetime.timedelta(seconds=STEP_SECONDS * i)
        yield moment.strftime("%Y-%m-%d"), moment.strftime("%H:%M:%S")


def status(rng):
    return "OK" if rng.random() > 0.01 else "WARM"


def write(folder, name, header, rows):
    path = os.path.join(folder, name)
    with open(path, "w", newline="") as f:
        for line in header:
            f.write(line + LINE_END)
        for row in rows:
            f.write(" ".join(str(token) for token in row) + LINE_END)
    print("wrote", path, "(%d rows)" % len(rows))


RED = Channel(2010.0, 4.2, -0.031, 2.4e-4, -1.1e-6, 3.0)
GREEN = Channel(1520.0, -2.7, 0.012, -9.0e-5, 6.0e-7, 2.5)
BLUE = Channel(3050.0, 1.1, -0.052, 3.3e-4, -2.6e-6, 4.0)
CLEAR = Channel(1780.0, 2.3, -0.018, 1.5e-4, -8.0e-7, 3.0)


def sensor_header(firmware, caption):
    return [
        "Temperature run of the sensor's own data",
        "Firmware: " + firmware,
        "Chamber: 10 to 80 degrees C, step %d s" % STEP_SECONDS,
        "",
        caption,
    ]


def model100(rng, folder):
    rows = []
    temps = temperatures(rng, 300)
    for (day, time), t in zip(stamps(300), temps):
        rows.append([day, time, CLEAR.value(rng, t), t, status(rng)])
    write(folder, "model100_one_channel.dat",
          sensor_header("LUMAVEX1 V1.07", "DATE       TIME     CH0   TEMP STATUS"), rows)


def model600(rng, folder):
    rows = []
    temps = temperatures(rng, 300)
    for (day, time), t in zip(stamps(300), temps):
        gain = 3
        rows.append([day, time, RED.value(rng, t), GREEN.value(rng, t), t, gain, status(rng)])
    write(folder, "model600_two_channels.dat",
          sensor_header("LUMAVEX2 V2.03", "DATE       TIME     CH0   CH1   TEMP GAIN STATUS"), rows)


def model200(rng, folder):
    rows = []
    temps = temperatures(rng, 400)
    for (day, time), t in zip(stamps(400), temps):
        r, g, b = RED.value(rng, t), GREEN.value(rng, t), BLUE.value(rng, t)
        raw = [r + rng.randint(-20, 20), g + rng.randint(-20, 20), b + rng.randint(-20, 20)]
        extra = raw + [r + g + b, 2, 120, 0]
        rows.append([day, time, r, g, b] + extra + [t, status(rng)])
    write(folder, "model200_three_channels.dat",
          sensor_header("LUMAVEX3 V3.12",
                        "DATE       TIME     CH0  CH1  CH2  RAW0 RAW1 RAW2 SUM GAIN INT FLAGS TEMP STATUS"),
          rows)


def model400(rng, folder):
    rows = []
    temps = temperatures(rng, 300)
    for (day, time), t in zip(stamps(300), temps):
        r, g, b = RED.value(rng, t), GREEN.value(rng, t), BLUE.value(rng, t)
        total = r + g + b
        x, y = r / total, g / total
        luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b
        hue = 120.0 + 40.0 * (x - y) + rng.gauss(0.0, 0.05)
        reals = ["%.4f" % x, "%.4f" % y, "%.2f" % luminance, "%.3f" % hue]
        rows.append([day, time, r, g, b] + reals + [2, t, status(rng)])
    write(folder, "model400_mixed_columns.dat",
          sensor_header("LUMAVEX3 KEP VOR V4.01",
                        "DATE       TIME     CH0  CH1  CH2  X      Y      LUM     HUE     GAIN TEMP STATUS"),
          rows)


def monitoring200(rng, folder):
    rows = []
    temps = temperatures(rng, 400)
    for (day, time), t in zip(stamps(400), temps):
        values = [rng.randint(0, 4095) for _ in range(32)]
        values[0], values[1], values[2] = RED.value(rng, t), GREEN.value(rng, t), BLUE.value(rng, t)
        values[10] = t
        rows.append([day, time] + values + [status(rng), rng.choice([0, 0, 0, 1])])
    header = [
        "Data Monitoring Results",
        "Monitoring program 2.4, sensor LUMAVEX3 V3.12 on COM3",
        "Chamber: 10 to 80 degrees C, step %d s" % STEP_SECONDS,
        "DATE       TIME     " + " ".join("C%02d" % c for c in range(32)) + " STATUS ALARM",
    ]
    write(folder, "monitoring_model200.dat", header, rows)


def verification200(rng, folder, name, residuals):
    """A compensated model-200 unit's second temperature run: each channel holds
    its value at 35 degrees but for a relative residual(t) and a little noise."""
    rows = []
    temps = temperatures(rng, 400)
    held = [channel.coeffs[0] + 10.0 * (channel.coeffs[1] + 10.0 * channel.coeffs[2]) for channel in (RED, GREEN, BLUE)]
    for (day, time), t in zip(stamps(400), temps):
        values = [int(round(v * (1.0 + residual(t)) + rng.gauss(0.0, 1.0))) for v, residual in zip(held, residuals)]
        raw = [v + rng.randint(-20, 20) for v in values]
        rows.append([day, time] + values + raw + [sum(values), 2, 120, 0, t, status(rng)])
    write(folder, name,
          sensor_header("LUMAVEX3 V3.12",
                        "DATE       TIME     CH0  CH1  CH2  RAW0 RAW1 RAW2 SUM GAIN INT FLAGS TEMP STATUS"),
          rows)


def verifications(rng, folder):
    flat = lambda t: 0.0
    # As left by a good compensation: within a tenth of a percent everywhere.
    verification200(rng, folder, "verification200_good.dat", [flat, lambda t: 0.0004 * (t - 45.0) / 35.0, flat])
    # CH1 bends away by 2 % at the ends of the run: a table that did not hold.
    verification200(rng, folder, "verification200_bad.dat",
                    [flat, lambda t: 0.02 * ((t - 45.0) / 35.0) ** 2, flat])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "examples"))
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(SEED)
    for make in (model100, model600, model200, model400, monitoring200, verifications):
        make(rng, folder)


if __name__ == "__main__":
    main()
