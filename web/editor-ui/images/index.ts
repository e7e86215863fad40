export { ImageUploads, imageUploadsOf, notAPictureMessage, uploadScheme } from './imageUploads';
export type { UploadPicture, UploadState } from './imageUploads';
export { attachImageViews, openImageViewer } from './imageViews';
export type { ImageViewOptions } from './imageViews';
export { filesOf, pickImages, takeFiles, uploadsOf } from './imageFiles';
export { useImageViews } from './useImageViews';
