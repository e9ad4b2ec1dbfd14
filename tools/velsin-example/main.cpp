// Loads a robot model file and prints the tool frame for a set of joint values (forward kinematics), then finds
// those joint values again from a start ten degrees away on every joint (inverse kinematics).
//
//   velsin-example <model.ManipKin> [j1 j2 j3 j4 j5 j6]
//   velsin-example --write-default <model.ManipKin>     writes the six-axis default model to a file
#include "brontal/Manipulator.h"
#include "velsin/QorSimpleKinematicWrapper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using Wrapper = QorSimpleKinematicWrapper;

static void printFrame(const char* title, const Wrapper::Transformation& frame)
{
    std::printf("%s\n", title);
    for (int r = 0; r < 4; ++r)
        std::printf("  %12.6f %12.6f %12.6f %12.6f\n", frame.Matrix[r * 4], frame.Matrix[r * 4 + 1],
                    frame.Matrix[r * 4 + 2], frame.Matrix[r * 4 + 3]);
}

static void printJoints(const char* title, const Wrapper::JointSet& joints)
{
    std::printf("%s", title);
    for (double v : joints.Values)
        std::printf(" %10.5f", v);
    std::printf("\n");
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-default") == 0) {
        Manipulator model;
        model.BuildDefault();
        if (!model.SaveManipulator(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "Cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("Default model written to %s\n", argv[2]);
        return 0;
    }
    if (argc != 2 && argc != 8) {
        std::fprintf(stderr, "usage: %s <model.ManipKin> [j1 j2 j3 j4 j5 j6]\n"
                             "       %s --write-default <model.ManipKin>\n", argv[0], argv[0]);
        return 2;
    }

    Wrapper wrapper;
    QString error;
    if (!wrapper.LoadModel(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }

    Wrapper::JointSet joints;
    for (int i = 0; i < 6 && argc == 8; ++i)
        joints[i] = std::strtod(argv[2 + i], nullptr);
    printJoints("Joints:", joints);

    Wrapper::Transformation tool;
    wrapper.ForwardKinematics(joints, tool);
    printFrame("Forward kinematics: tool in base", tool);
    const Wrapper::KinematicFrames& frames = wrapper.GetKinematicFrames(false);
    const Wrapper::XYZABC pose = frames.GetXYZABC(frames.GetUpperBound());
    std::printf("  X %.3f Y %.3f Z %.3f A %.4f B %.4f C %.4f\n", pose.x, pose.y, pose.z, pose.a, pose.b, pose.c);

    Wrapper::JointSet start = joints;
    for (double& v : start.Values)
        v += 10.0;
    Wrapper::JointSet solution;
    QString messages;
    printJoints("Inverse kinematics from:", start);
    if (wrapper.InverseKinematics(start, tool, solution, messages)) {
        printJoints("Inverse kinematics: solved", solution);
        return 0;
    }
    std::printf("Inverse kinematics: failed\n%s", messages.toLocal8Bit().constData());
    return 1;
}
