#pragma once
// Everything of the framework layer in one include.

#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/Classes.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/Exception.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/IniFiles.h"
#include "vcl/Picture.h"
#include "vcl/Registry.h"
#include "vcl/StdCtrls.h"
#include "vcl/Types.h"
#include "vcl/VclMessages.h"
