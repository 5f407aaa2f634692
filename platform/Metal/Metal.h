// The whole Metal stand-in.
#pragma once

#include "Metal/MTLBuffer.h"
#include "Metal/MTLCommandBuffer.h"
#include "Metal/MTLCommandQueue.h"
#include "Metal/MTLComputeCommandEncoder.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLLibrary.h"
#include "Metal/MTLPipelineState.h"
#include "Metal/MTLRenderCommandEncoder.h"
#include "Metal/MTLRenderPass.h"
#include "Metal/MTLTexture.h"
#include "Metal/MTLTypes.h"
