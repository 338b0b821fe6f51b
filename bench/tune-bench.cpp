// The automatic tuning's figures on the simulated drive: inertia 1, 4, 10 and 40 times
// the rotor's, load 0 and 0.5 A, from the factory gains and from gains four times those
// that meet the target; the runs it needed (goal: 4 on average, never more than the
// runs allowed), the final rise against the target and the overshoot against the
// ceiling, and the constant it identified against the model's own (goal: within 5 %).
// Each tuning runs on the drive's own clock over a 115200-baud line's timing, so the
// figures are the same on every machine. Usage: tune-bench [--rise MS] [--overshoot PCT]
#include "TuneCase.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TuningPlan plan;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rise"))
            plan.target.riseMs = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--overshoot"))
            plan.target.overshootPercent = args[i + 1].toDouble();
    }
    std::printf("Automatic tuning of the simulated drive: target rise %.0f ms (±20 %%), overshoot ≤ %.0f %%, "
                "%d runs allowed, step %d → %d rpm\n\n",
                plan.target.riseMs, plan.target.overshootPercent, plan.maxRuns, plan.speedRpm,
                plan.speedRpm + plan.stepRpm);
    std::printf("| inertia | load A | start | runs | rise ms | overshoot %% | a model | a found | a error %% | result |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|---:|---:|---|\n");
    int total = 0, cases = 0, met = 0, worst = 0;
    double worstA = 0;
    for (const double inertia : {1.0, 4.0, 10.0, 40.0}) {
        for (const double load : {0.0, 0.5}) {
            for (const bool tooHigh : {false, true}) {
                TuneCase c;
                c.plan = plan;
                c.dynamics.inertiaFactor = inertia;
                c.dynamics.loadAmps = load;
                const double a = DriveModel::accelerationPerAmpere(c.dynamics);
                const ExactGains right = designGains(a, plan.target);
                c.start = tooHigh ? boundedGains({4 * right.vp, 4 * right.vi}) : SpeedGains{800, 40};
                const TuneOutcome out = runTuneCase(c);
                const int runs = int(out.runs.size());
                const bool ok = out.outcome == SpeedTuning::Outcome::Met;
                const double found = out.identified ? out.identified->accelerationPerAmpere : 0;
                const double error = out.identified ? 100 * (found / a - 1) : 0;
                const StepFigures *f = out.result && out.result->figures ? &*out.result->figures : nullptr;
                std::printf("| %g | %g | %s | %d | %s | %s | %.0f | %.0f | %+.1f | %s |\n", inertia, load,
                            tooHigh ? "4× high" : "factory", runs,
                            f && f->riseMs ? qPrintable(QString::number(*f->riseMs, 'f', 1)) : "-",
                            f ? qPrintable(QString::number(f->overshootPercent, 'f', 2)) : "-", a, found, error,
                            ok ? "met" : qPrintable(out.status));
                total += runs;
                met += ok ? 1 : 0;
                worst = std::max(worst, runs);
                worstA = std::max(worstA, std::abs(error));
                ++cases;
            }
        }
    }
    std::printf("\nmet %d of %d; runs on average %.2f (goal ≤ 4), at most %d (allowed %d); "
                "identified constant within %.1f %% of the model's (goal 5 %%)\n",
                met, cases, double(total) / cases, worst, plan.maxRuns, worstA);
    return met == cases ? 0 : 1;
}
