// Drag data types of the library panel: a dragged card carries its entry id,
// a dragged folder row its folder id.
export const PATTERN_DRAG_TYPE = 'application/x-tavelbrook-library-pattern';
export const FOLDER_DRAG_TYPE = 'application/x-tavelbrook-library-folder';
