// One scratch row kept between on_process calls, grown to the widest
// picture seen. Included by the test plug-ins that keep one.
#include <stdlib.h>
#include <string.h>

static Pixel* row;
static int row_width;

// The row, at least width pixels; null when memory ran out.
static Pixel* scratch_row(int width)
{
    if (width > row_width) {
        free(row);
        row = (Pixel*)malloc((size_t)width * sizeof(Pixel));
        row_width = row ? width : 0;
    }
    return row;
}
