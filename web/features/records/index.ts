// The records every layer reads live in web/lib; this is their home among the features.
export * from '../../lib/records';
