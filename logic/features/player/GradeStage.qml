// The grade stage over a picture: as a layer's effect, the item's own picture (the video) graded
// on the GPU by a clip's CDL and LUT, each frame as it is drawn; no frame comes to the CPU.
//   VideoOutput { layer.enabled: true; layer.effect: GradeStage { slope: ...; lutId: ... } }
// Without a LUT (an empty `lutId`) the CDL alone applies.
import QtQuick
import Kestrane

ShaderEffect {
    id: root

    // The published LUT's id (GradeLut::imageId), its size and its input range.
    property string lutId: ""
    property int size: 0
    property vector3d slope: Qt.vector3d(1, 1, 1)
    property vector3d offset: Qt.vector3d(0, 0, 0)
    property vector3d power: Qt.vector3d(1, 1, 1)
    property real saturation: 1
    property vector3d domainMin: Qt.vector3d(0, 0, 0)
    property vector3d domainMax: Qt.vector3d(1, 1, 1)

    // The shader's own names: the LUT's texture and its size (0: no LUT).
    readonly property Image lut: lutImage
    readonly property real lutSize: lutImage.status === Image.Ready ? root.size : 0

    fragmentShader: "qrc:/kestrane/shaders/grade.frag.qsb"

    Image {
        id: lutImage
        visible: false
        smooth: true
        mipmap: false
        asynchronous: false
        source: root.lutId !== "" ? GradeLuts.source(root.lutId) : ""
    }
}
