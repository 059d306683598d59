// Drag data type of the library panel's own (browser) drag and drop: a
// dragged folder row carries its folder id.
export const FOLDER_DRAG_TYPE = 'application/x-tavelbrook-library-folder';
