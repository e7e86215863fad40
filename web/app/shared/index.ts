// The shared interface pieces live in web/ui, below every layer that draws them.
export * from '../../ui';
