#pragma once
// Zero-filled memory blocks that know their size.
void* AllocZeroed(int size);
// Resizes a block from AllocZeroed; bytes beyond the old size are zero. Size 0 frees it and returns null. When
// memory runs out the old block stays valid and null is returned.
void* ReallocZeroed(void* block, int size);
void FreeZeroed(void* block);
