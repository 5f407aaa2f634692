#!/usr/bin/python3
"""Writes the face network with planar input and its layers widened to the runtime's channel blocks.

Usage: widen-face-model.py SOURCE_MODEL TARGET_MODEL

ONNX Runtime runs convolutions fastest in a layout of 16-channel blocks, and keeps a tensor in it
only while every layer around it has a multiple of 16 channels. The network's first stage has 24
channels and pads channels with a concatenation of zeros, so the runtime converts between layouts
and adds residuals apart at every block of that stage. Here every layer but the four output heads
gets channels of zeros up to a multiple of 16 (zero weights and bias: they stay zero through ReLU,
max pooling and the additions), and each concatenation of zeros becomes a 1x1 convolution that
copies its input's channels. The source network takes interleaved pixels (1x256x256x3) and
transposes them to planes first; here it takes the planes (1x3x256x256) itself, which saves the
runtime that copy on every run. The outputs are those of the source network. Needs python3-onnx and
python3-numpy; the result is the same on every run.
"""
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper

BLOCK = 16


def blocks(channels):
    return -(-channels // BLOCK) * BLOCK


def feeds_output(graph, name):
    """Whether tensor `name` reaches a network output through reshaping alone."""
    outputs = {o.name for o in graph.output}
    return any(n.op_type in ("Transpose", "Reshape") and (n.output[0] in outputs or feeds_output(graph, n.output[0]))
               for n in graph.node if name in n.input)


def planar_input(graph):
    """Takes the input as planes: drops the Transpose from interleaved pixels to planes."""
    source = graph.input[0]
    transpose = next(n for n in graph.node if source.name in n.input)
    assert transpose.op_type == "Transpose" and list(transpose.attribute[0].ints) == [0, 3, 1, 2], \
        "the network must start by transposing its interleaved input"
    for node in graph.node:
        node.input[:] = [source.name if i == transpose.output[0] else i for i in node.input]
    graph.node.remove(transpose)
    n, h, w, c = (d.dim_value for d in source.type.tensor_type.shape.dim)
    for dim, value in zip(source.type.tensor_type.shape.dim, (n, c, h, w)):
        dim.dim_value = value


def widen(graph):
    inits = {t.name: t for t in graph.initializer}
    array = lambda name: numpy_helper.to_array(inits[name])
    producer = {o: n for n in graph.node for o in n.output}
    width = {}  # tensor -> (channels in the source network, channels here)

    for node in list(graph.node):
        x = node.input[0] if node.input else None
        if node.op_type == "Conv":
            w = array(node.input[1])
            group = next((a for a in node.attribute if a.name == "group"), None)
            depthwise = group is not None and group.i > 1
            inputs = width.get(x, (w.shape[1], w.shape[1]))[1]
            out = inputs if depthwise else w.shape[0] if feeds_output(graph, node.output[0]) else blocks(w.shape[0])
            wide = np.zeros((out, 1 if depthwise else inputs) + w.shape[2:], w.dtype)
            wide[:w.shape[0], :w.shape[1]] = w
            inits[node.input[1]].CopyFrom(numpy_helper.from_array(wide, node.input[1]))
            if len(node.input) > 2:
                bias = array(node.input[2])
                inits[node.input[2]].CopyFrom(numpy_helper.from_array(np.pad(bias, (0, out - len(bias))), node.input[2]))
            if depthwise:
                group.i = out
            width[node.output[0]] = (w.shape[0], out)
        elif node.op_type == "Concat":
            # Channels padded with zeros: [x, zeros] along the channel axis.
            zeros = producer[node.input[1]]
            assert zeros.op_type == "ConstantOfShape" and not zeros.attribute, "only channel padding is supported"
            source, here = width[x]
            channels = source + array(zeros.input[0])[1]
            copy = np.eye(blocks(channels), here, dtype=np.float32)[:, :, None, None]
            graph.initializer.append(numpy_helper.from_array(copy, node.output[0] + "/copy"))
            graph.node.insert(list(graph.node).index(node), helper.make_node(
                "Conv", [x, node.output[0] + "/copy"], [node.output[0]], node.output[0] + "/copy", kernel_shape=[1, 1]))
            graph.node.remove(node)
            graph.node.remove(zeros)
            width[node.output[0]] = (channels, blocks(channels))
        elif x in width:
            width[node.output[0]] = width[x]

    used = {i for n in graph.node for i in n.input}
    for t in [t for t in graph.initializer if t.name not in used]:
        graph.initializer.remove(t)
    del graph.value_info[:]  # the source network's channel counts


def main(source, target):
    model = onnx.load(source)
    planar_input(model.graph)
    widen(model.graph)
    onnx.checker.check_model(model)
    onnx.save(model, target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
