export * from './errors';
export * from './fetch-json';
export * from './service-urls';
export * from './query-keys';
export * from './query-client';
