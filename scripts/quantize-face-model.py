#!/usr/bin/python3
"""Writes an 8-bit copy of the face network for ONNX Runtime's integer kernels.

Usage: quantize-face-model.py FLOAT_MODEL INT8_MODEL PICTURE[@X,Y,W,H] ...

Static quantisation in QuantizeLinear/DequantizeLinear pairs, which the runtime fuses into
integer convolutions and additions: weights signed 8-bit, symmetric, one scale per output channel;
activations unsigned 8-bit, one scale per tensor, set from their range on the given pictures (or
regions of them), which are fed as the detector feeds the network (letterboxed to 256x256, RGB in
[-1, 1]). The network's four outputs stay float. Needs python3-onnx, python3-numpy and ffmpeg.
"""
import subprocess
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper

SIDE = 256


def picture(spec):
    """The network input for PATH or PATH@X,Y,W,H, as float64 NHWC."""
    path, _, region = spec.partition("@")
    filters = ["crop={2}:{3}:{0}:{1}".format(*region.split(","))] if region else []
    filters += [f"scale={SIDE}:{SIDE}:force_original_aspect_ratio=decrease:flags=area",
                f"pad={SIDE}:{SIDE}:(ow-iw)/2:(oh-ih)/2:black"]
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-vf", ",".join(filters),
                          "-sws_flags", "area+accurate_rnd+bitexact", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(rgb, np.uint8).reshape(1, SIDE, SIDE, 3) / 127.5 - 1.0


def conv(x, w, b, strides, pads, group):
    """NCHW convolution, plain or depthwise (the two kinds the network has), one kernel tap at a time."""
    n, c, h, wd = x.shape
    kh, kw = w.shape[2:]
    x = np.pad(x, ((0, 0), (0, 0), (pads[0], pads[2]), (pads[1], pads[3])))
    oh = (x.shape[2] - kh) // strides[0] + 1
    ow = (x.shape[3] - kw) // strides[1] + 1
    out = np.zeros((n, w.shape[0], oh, ow))
    for i in range(kh):
        for j in range(kw):
            tap = x[:, :, i:i + strides[0] * oh:strides[0], j:j + strides[1] * ow:strides[1]]
            if group == 1:
                out += np.einsum("oc,nchw->nohw", w[:, :, i, j], tap)
            else:
                assert group == c == w.shape[0]
                out += w[:, 0, i, j][None, :, None, None] * tap
    return out if b is None else out + b[None, :, None, None]


def run(model, x):
    """Every tensor of the float network for input x, by name (float64)."""
    values = {t.name: numpy_helper.to_array(t).astype(np.float64) if t.data_type == onnx.TensorProto.FLOAT
              else numpy_helper.to_array(t) for t in model.graph.initializer}
    values[model.graph.input[0].name] = x
    for node in model.graph.node:
        a = {at.name: helper.get_attribute_value(at) for at in node.attribute}
        i = [values[name] if name else None for name in node.input]
        if node.op_type == "Conv":
            y = conv(i[0], i[1], i[2] if len(i) > 2 else None, a["strides"], a.get("pads", [0] * 4), a.get("group", 1))
        elif node.op_type == "Relu":
            y = np.maximum(i[0], 0)
        elif node.op_type == "Add":
            y = i[0] + i[1]
        elif node.op_type == "Transpose":
            y = i[0].transpose(a["perm"])
        elif node.op_type == "Reshape":
            y = i[0].reshape(i[1])
        elif node.op_type == "Pad":
            y = np.pad(i[0], list(zip(i[1][:4], i[1][4:])))
        elif node.op_type == "Concat":
            y = np.concatenate(i, a["axis"])
        elif node.op_type == "MaxPool":
            assert a["kernel_shape"] == a["strides"] == [2, 2] and not any(a.get("pads", []))
            n, c, h, w = i[0].shape
            y = i[0][:, :, :h // 2 * 2, :w // 2 * 2].reshape(n, c, h // 2, 2, w // 2, 2).max(axis=(3, 5))
        else:
            raise SystemExit(f"quantize-face-model: no reference for {node.op_type}")
        values[node.output[0]] = y
    return values


def feeds_output(graph, name):
    """Whether tensor `name` reaches a network output through reshaping alone."""
    outputs = {o.name for o in graph.output}
    return any(n.op_type in ("Transpose", "Reshape") and (n.output[0] in outputs or feeds_output(graph, n.output[0]))
               for n in graph.node if name in n.input)


def widen(graph):
    """Gives layers the channel counts that the runtime's fast integer kernels take, adding
    channels of zeros: plain convolutions a multiple of 4 inputs, and every layer but the output
    heads a multiple of 16 outputs."""
    inits = {t.name: t for t in graph.initializer}
    width = {}  # tensor -> (channels in the network as it came, channels now)

    def store(name, array):
        inits[name].CopyFrom(numpy_helper.from_array(array.astype(np.float32), name))

    for node in list(graph.node):
        x = node.input[0] if node.input else None
        if node.op_type == "Conv":
            w = numpy_helper.to_array(inits[node.input[1]])
            group = next((a for a in node.attribute if a.name == "group"), None)
            depthwise = group is not None and group.i > 1
            before, now = width.get(x, (w.shape[1], w.shape[1]))
            if not depthwise and now % 4:
                # Zero channels on the input, by a padding node.
                pads = numpy_helper.from_array(np.array([0, 0, 0, 0, 0, 4 - now % 4, 0, 0], np.int64), x + "/pads")
                graph.initializer.append(pads)
                pad = helper.make_node("Pad", [x, pads.name], [x + "/padded"], x + "/Pad")
                graph.node.insert(list(graph.node).index(node), pad)
                node.input[0] = pad.output[0]
                now += 4 - now % 4
            out = now if depthwise else w.shape[0] if feeds_output(graph, node.output[0]) else -(-w.shape[0] // 16) * 16
            wide = np.zeros((out, 1 if depthwise else now) + w.shape[2:], w.dtype)
            wide[:w.shape[0], :w.shape[1]] = w
            store(node.input[1], wide)
            if len(node.input) > 2:
                store(node.input[2], np.pad(numpy_helper.to_array(inits[node.input[2]]), (0, out - w.shape[0])))
            if depthwise:
                group.i = out
            width[node.output[0]] = (w.shape[0], out)
        elif node.op_type == "Concat":
            # The zeros that pad the channels make up the difference to a multiple of 16.
            zeros = numpy_helper.to_array(inits[node.input[1]])
            before, now = width[x]
            total = -(-(before + zeros.shape[1]) // 16) * 16
            store(node.input[1], np.zeros((1, total - now) + zeros.shape[2:]))
            width[node.output[0]] = (before + zeros.shape[1], total)
        elif x in width:
            width[node.output[0]] = width[x]


def main(source, target, pictures):
    model = onnx.load(source)
    graph = model.graph
    # Per-channel QuantizeLinear/DequantizeLinear need opset 13; the network's operators mean
    # the same there.
    model.opset_import[0].version = 13

    # The channel padding's zeros become a constant, so that the concatenation they enter is quantised too.
    for node in [n for n in graph.node if n.op_type == "ConstantOfShape"]:
        shape = [s for s in graph.initializer if s.name == node.input[0]][0]
        graph.initializer.append(numpy_helper.from_array(
            np.zeros(numpy_helper.to_array(shape), np.float32), node.output[0]))
        graph.node.remove(node)

    widen(graph)
    del graph.value_info[:]  # shapes recorded for the network as it came

    # Activation ranges over the pictures, widened to hold zero.
    ranges = {}
    for spec in pictures:
        for name, v in run(model, picture(spec)).items():
            if v.dtype == np.float64:
                lo, hi = ranges.get(name, (0.0, 0.0))
                ranges[name] = (min(lo, v.min()), max(hi, v.max()))

    # A Relu after a convolution or addition is dropped: quantising the tensor before it with the
    # range after it (zero point 0) clips at zero the same way.
    producer = {o: n for n in graph.node for o in n.output}
    consumers = lambda name: [n for n in graph.node if name in n.input]
    for relu in [n for n in graph.node if n.op_type == "Relu"]:
        before = producer[relu.input[0]]
        if before.op_type in ("Conv", "Add") and len(consumers(relu.input[0])) == 1:
            before.output[0] = relu.output[0]
            graph.node.remove(relu)

    params = {}  # tensor name -> (scale, zero point) of its uint8 form

    def activation(name, like=None):
        # Unsigned 8-bit, rounded to 4 significant digits so that a run on another machine
        # gives the same file.
        if like:
            params[name] = params[like]
            return
        lo, hi = (float(f"{r:.4g}") for r in ranges[name])
        scale = (hi - lo) / 255
        params[name] = (np.float32(scale), np.uint8(round(-lo / scale)))

    # What gets quantised: convolution inputs and outputs (but the four heads'), both sides of
    # the additions, and pooling and concatenation with their input's parameters, as the runtime
    # keeps those in 8 bits only when in and out share them.
    for node in graph.node:
        if node.op_type in ("Conv", "Add"):
            for name in node.input[:2] if node.op_type == "Add" else node.input[:1]:
                if name not in params:
                    activation(name)
            if not feeds_output(graph, node.output[0]):
                activation(node.output[0])
        elif node.op_type in ("MaxPool", "Concat"):
            if node.input[0] not in params:
                activation(node.input[0])
            activation(node.output[0], like=node.input[0])
    for node in graph.node:
        if node.op_type == "Concat":
            activation(node.input[1], like=node.output[0])

    inits = {t.name: t for t in graph.initializer}
    new_inits, new_nodes = [], []

    def constant(name, array):
        new_inits.append(numpy_helper.from_array(array, name))
        return name

    # Each quantised activation: X -> QuantizeLinear -> DequantizeLinear -> X's consumers.
    # The padding's zeros are stored already quantised.
    renamed = {}
    for name, (scale, zero) in params.items():
        s = constant(name + "/scale", np.array(scale, np.float32))
        z = constant(name + "/zero", np.array(zero, np.uint8))
        if name in inits:
            q = constant(name + "/q", np.full(numpy_helper.to_array(inits[name]).shape, zero, np.uint8))
            graph.initializer.remove(inits[name])
        else:
            q = name + "/q"
            new_nodes.append(helper.make_node("QuantizeLinear", [name, s, z], [q], name + "/Q"))
        new_nodes.append(helper.make_node("DequantizeLinear", [q, s, z], [name + "/dq"], name + "/DQ"))
        renamed[name] = name + "/dq"

    # Convolution weights: int8 per output channel, symmetric; biases int32 at input scale
    # times weight scale.
    for node in graph.node:
        if node.op_type != "Conv" or node.input[0] not in params:
            continue
        w = numpy_helper.to_array(inits[node.input[1]]).astype(np.float64)
        w_max = np.abs(w).max(axis=(1, 2, 3))
        w_scale = (np.where(w_max > 0, w_max, 127) / 127).astype(np.float32)  # 1 for the zero channels
        wq = constant(node.input[1] + "/q", np.round(w / w_scale[:, None, None, None]).astype(np.int8))
        ws = constant(node.input[1] + "/scale", w_scale)
        wz = constant(node.input[1] + "/zero", np.zeros(len(w_scale), np.int8))
        new_nodes.append(helper.make_node("DequantizeLinear", [wq, ws, wz], [node.input[1] + "/dq"],
                                          node.input[1] + "/DQ", axis=0))
        if len(node.input) > 2:
            b = numpy_helper.to_array(inits[node.input[2]]).astype(np.float64)
            b_scale = params[node.input[0]][0] * w_scale  # float32, as the runtime computes it
            bq = constant(node.input[2] + "/q", np.round(b / b_scale).astype(np.int32))
            bs = constant(node.input[2] + "/scale", b_scale)
            bz = constant(node.input[2] + "/zero", np.zeros(len(b_scale), np.int32))
            new_nodes.append(helper.make_node("DequantizeLinear", [bq, bs, bz], [node.input[2] + "/dq"],
                                              node.input[2] + "/DQ", axis=0))
            node.input[2] = node.input[2] + "/dq"
        node.input[1] = node.input[1] + "/dq"

    for node in graph.node:
        for k, name in enumerate(node.input):
            if name in renamed:
                node.input[k] = renamed[name]
    graph.initializer.extend(new_inits)
    used = {i for n in list(graph.node) + new_nodes for i in n.input}
    for t in [t for t in graph.initializer if t.name not in used]:
        graph.initializer.remove(t)

    # Nodes in an order where each one's inputs come first.
    known = {t.name for t in graph.initializer} | {i.name for i in graph.input} | {""}
    pending, nodes = list(graph.node) + new_nodes, []
    while pending:
        ready = [n for n in pending if all(i in known for i in n.input)]
        nodes += ready
        known.update(o for n in ready for o in n.output)
        pending = [n for n in pending if n not in ready]
    del graph.node[:]
    graph.node.extend(nodes)
    onnx.checker.check_model(model)
    onnx.save(model, target)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
